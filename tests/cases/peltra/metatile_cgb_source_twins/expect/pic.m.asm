; PELTRA: pic.m, 4 bytes
; INCLUDE "pic.m.asm" inside a SECTION. It INCLUDEs "pic.inc",
; the constants: run rgbasm in this folder, or give it -I and this folder.
INCLUDE "pic.inc"
pic_map::
	DB $00,$01,$00,$02
