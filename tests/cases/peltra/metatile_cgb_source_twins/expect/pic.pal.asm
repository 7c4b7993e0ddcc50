; PELTRA: pic.pal, 16 bytes
; INCLUDE "pic.pal.asm" inside a SECTION. It INCLUDEs "pic.inc",
; the constants: run rgbasm in this folder, or give it -I and this folder.
INCLUDE "pic.inc"
pic_palettes::
	DB $ff,$7f,$e0,$03,$1f,$00,$00,$7c,$ff,$03,$e0,$7f,$1f,$7c,$00,$00
