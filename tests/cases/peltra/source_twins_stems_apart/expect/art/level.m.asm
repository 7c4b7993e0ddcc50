; PELTRA: level.m, 1 byte
; INCLUDE "level.m.asm" inside a SECTION. It INCLUDEs "level.inc",
; the constants: run rgbasm in this folder, or give it -I and this folder.
INCLUDE "level.inc"
level_map::
	DB $00
