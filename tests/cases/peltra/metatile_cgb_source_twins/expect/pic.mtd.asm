; PELTRA: pic.mtd, 24 bytes
; INCLUDE "pic.mtd.asm" inside a SECTION. It INCLUDEs "pic.inc",
; the constants: run rgbasm in this folder, or give it -I and this folder.
INCLUDE "pic.inc"
pic_metatiles::
	DB $00,$02,$01,$03,$00,$00,$01,$01,$00,$02,$01,$03,$01,$01,$00,$00
	DB $00,$02,$01,$03,$20,$00,$01,$01
