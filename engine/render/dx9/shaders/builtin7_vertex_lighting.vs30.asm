vs_3_0
; Per-vertex lighting: colour = vertex colour + ambient + the first i0
; directional lights + the first i1 point lights (c17-18 colour/intensity,
; c19-20 position, c21-22 attenuation (constant, linear, quadratic));
; texture coordinate passed through.
include vertex_lights_head.vs30.inc
include vertex_lights_body.vs30.inc
; point light count (i1) as a float; r5 = 1 for each light below it
mov r3.y, c23.x
rep i1
add r3.y, r3.y, c23.y
endrep
slt r5, c23, r3.y
; r13 = (1, distance, distance^2) for the attenuation dot product
mov r13.x, c23.y
; point light 0: colour += rgb * intensity * max(dot(n, normalize(v)), 0)
;   / (1 + constant + linear * d + quadratic * d^2), v = position - r8
add r10.xyz, c19, -r8
dp3 r11.x, r10, r10
max r11.x, r11.x, c24.x
rsq r11.y, r11.x
mul r10.xyz, r10, r11.y
dp3 r12.x, r2, r10
max r12.x, r12.x, c23.x
mul r13.y, r11.x, r11.y
mov r13.z, r11.x
dp3 r12.y, r13, c21
add r12.y, r12.y, c23.y
rcp r12.y, r12.y
mul r12.x, r12.x, r12.y
mul r12.x, r12.x, r5.x
mul r12.x, r12.x, c17.w
mad r7.xyz, c17, r12.x, r7
; point light 1
add r10.xyz, c20, -r8
dp3 r11.x, r10, r10
max r11.x, r11.x, c24.x
rsq r11.y, r11.x
mul r10.xyz, r10, r11.y
dp3 r12.x, r2, r10
max r12.x, r12.x, c23.x
mul r13.y, r11.x, r11.y
mov r13.z, r11.x
dp3 r12.y, r13, c22
add r12.y, r12.y, c23.y
rcp r12.y, r12.y
mul r12.x, r12.x, r12.y
mul r12.x, r12.x, r5.y
mul r12.x, r12.x, c18.w
mad r7.xyz, c18, r12.x, r7
mov o2, r7
