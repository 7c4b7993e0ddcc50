; PELTRA: tiny.m, 1 byte
; INCLUDE "tiny.m.asm" inside a SECTION. It INCLUDEs "tiny.inc",
; the constants: run rgbasm in this folder, or give it -I and this folder.
INCLUDE "tiny.inc"
tiny_map::
	DB $00
