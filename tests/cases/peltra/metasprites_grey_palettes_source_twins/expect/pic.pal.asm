; PELTRA: pic.pal, 2 bytes
; INCLUDE "pic.pal.asm" inside a SECTION. It INCLUDEs "pic.inc",
; the constants: run rgbasm in this folder, or give it -I and this folder.
INCLUDE "pic.inc"
pic_palettes::
	DB $90,$e4
