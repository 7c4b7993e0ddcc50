; PELTRA: pic.f, 64 bytes
; INCLUDE "pic.f.asm" inside a SECTION. It INCLUDEs "pic.inc",
; the constants: run rgbasm in this folder, or give it -I and this folder.
INCLUDE "pic.inc"
pic_font::
	DB $5f,$3b,$f5,$8a,$5e,$b5,$79,$71,$bf,$92,$30,$51,$16,$38,$ae,$50
	DB $52,$39,$10,$e4,$a9,$bc,$18,$56,$8d,$90,$e0,$ee,$08,$83,$58,$f6
	DB $5d,$36,$ba,$c9,$55,$a6,$5f,$65,$af,$99,$df,$6f,$ad,$b2,$ec,$0a
	DB $55,$31,$0f,$e2,$89,$86,$8e,$62,$98,$8e,$c3,$54,$a3,$13,$b8,$ee
