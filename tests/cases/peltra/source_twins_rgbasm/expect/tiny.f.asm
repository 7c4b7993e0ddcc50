; PELTRA: tiny.f, 16 bytes
; INCLUDE "tiny.f.asm" inside a SECTION. It INCLUDEs "tiny.inc",
; the constants: run rgbasm in this folder, or give it -I and this folder.
INCLUDE "tiny.inc"
tiny_font::
	DB $50,$30,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00
