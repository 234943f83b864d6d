vs_3_0
; Vertex part of per-pixel lighting: colour = vertex colour + ambient + the
; first i0 directional lights (its table has no point lights); the normal
; and the position in the lights' space go to the pixel part as texture
; coordinates 1 and 2.
include vertex_lights_head.vs30.inc
dcl_texcoord1 o3.xyz
dcl_texcoord2 o4.xyz
include vertex_lights_body.vs30.inc
mov o2, r7
mov o3.xyz, r2
mov o4.xyz, r8
