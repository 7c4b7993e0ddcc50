; PELTRA: 2nd-font.bin, 16 bytes
; INCLUDE "2nd-font.bin.asm" inside a SECTION. It INCLUDEs "2nd-font.inc",
; the constants: run rgbasm in this folder, or give it -I and this folder.
INCLUDE "2nd-font.inc"
_2nd_font_font::
	DB $50,$30,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00
