ps_3_0
; Texture x colour for the per-vertex lighting pair.
dcl_texcoord v0.xy
dcl_color v1
dcl_2d s0
texld r0, v0, s0
mul r0, r0, v1
mov oC0, r0
