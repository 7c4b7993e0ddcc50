; PELTRA: pic.spr, 66 bytes
; INCLUDE "pic.spr.asm" inside a SECTION. It INCLUDEs "pic.inc",
; the constants: run rgbasm in this folder, or give it -I and this folder.
INCLUDE "pic.inc"
pic_metasprites::
	DB $03,$f0,$f8,$00,$00,$f0,$00,$01,$00,$f8,$f8,$02,$00,$03,$f0,$f8
	DB $01,$20,$f0,$00,$00,$20,$f8,$00,$02,$20,$00,$03,$f0,$f8,$02,$40
	DB $f8,$f8,$00,$40,$f8,$00,$01,$40,$03,$f0,$00,$02,$60,$f8,$f8,$01
	DB $60,$f8,$00,$00,$60,$03,$f0,$f8,$00,$00,$f0,$00,$01,$00,$f8,$f8
	DB $02,$00
pic_frames::
	DW pic_metasprites + $0000
	DW pic_metasprites + $000d
	DW pic_metasprites + $001a
	DW pic_metasprites + $001b
	DW pic_metasprites + $0028
	DW pic_metasprites + $0035
