; PELTRA: pic.atr, 16 bytes
; INCLUDE "pic.atr.asm" inside a SECTION. It INCLUDEs "pic.inc",
; the constants: run rgbasm in this folder, or give it -I and this folder.
INCLUDE "pic.inc"
pic_attributes::
	DB $00,$00,$01,$01,$00,$00,$20,$00,$01,$01,$00,$00,$01,$01,$01,$01
