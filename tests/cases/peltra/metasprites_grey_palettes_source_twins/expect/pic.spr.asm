; PELTRA: pic.spr, 22 bytes
; INCLUDE "pic.spr.asm" inside a SECTION. It INCLUDEs "pic.inc",
; the constants: run rgbasm in this folder, or give it -I and this folder.
INCLUDE "pic.inc"
pic_metasprites::
	DB $03,$00,$00,$00,$00,$00,$08,$00,$10,$08,$00,$01,$00,$02,$00,$00
	DB $02,$10,$08,$08,$00,$20
pic_frames::
	DW pic_metasprites + $0000
	DW pic_metasprites + $000d
