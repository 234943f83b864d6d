ps_3_0
; Per-pixel lighting: colour = interpolated colour + the first i0
; directional lights (c0-3 colour/intensity, c4-7 direction, with the
; normalised normal) + the first i1 point lights (c8-11 colour/intensity,
; c12-15 position, c16-19 attenuation (constant, linear, quadratic), with
; the normal as interpolated); times the texel. Inputs: texture coordinate 0,
; normal (texture coordinate 1), position in the lights' space (texture
; coordinate 2), colour.
def c20, 0, 1, 2, 3
def c21, 1e-12, 0, 0, 0
dcl_texcoord v0.xy
dcl_texcoord1 v1.xyz
dcl_texcoord2 v2.xyz
dcl_color v3
dcl_2d s0
; light counts as floats: r10.x directional (i0), r10.y point (i1)
mov r10.xy, c20.x
rep i0
add r10.x, r10.x, c20.y
endrep
rep i1
add r10.y, r10.y, c20.y
endrep
; r11 (directional) and r12 (point): 1 for each light below its count
add r11, c20, -r10.x
cmp r11, r11, c20.x, c20.y
add r12, c20, -r10.y
cmp r12, r12, c20.x, c20.y
; directional: colour += rgb * intensity * max(dot(n, -direction), 0)
mov r0, v3
nrm r1.xyz, v1
dp3 r2.x, r1, -c4
dp3 r2.y, r1, -c5
dp3 r2.z, r1, -c6
dp3 r2.w, r1, -c7
max r2, r2, c20.x
mul r2, r2, r11
mul r2.x, r2.x, c0.w
mad r0.xyz, c0, r2.x, r0
mul r2.y, r2.y, c1.w
mad r0.xyz, c1, r2.y, r0
mul r2.z, r2.z, c2.w
mad r0.xyz, c2, r2.z, r0
mul r2.w, r2.w, c3.w
mad r0.xyz, c3, r2.w, r0
; point: v = position - v2, d = length(v);
; colour += rgb * intensity * max(dot(v1, v / d), 0) / (1 + constant + linear * d + quadratic * d^2)
add r6.xyz, c12, -v2
dp3 r3.x, r6, r6
max r3.x, r3.x, c21.x
rsq r4.x, r3.x
mul r6.xyz, r6, r4.x
dp3 r5.x, v1, r6
add r6.xyz, c13, -v2
dp3 r3.y, r6, r6
max r3.y, r3.y, c21.x
rsq r4.y, r3.y
mul r6.xyz, r6, r4.y
dp3 r5.y, v1, r6
add r6.xyz, c14, -v2
dp3 r3.z, r6, r6
max r3.z, r3.z, c21.x
rsq r4.z, r3.z
mul r6.xyz, r6, r4.z
dp3 r5.z, v1, r6
add r6.xyz, c15, -v2
dp3 r3.w, r6, r6
max r3.w, r3.w, c21.x
rsq r4.w, r3.w
mul r6.xyz, r6, r4.w
dp3 r5.w, v1, r6
max r5, r5, c20.x
mul r5, r5, r12
mul r4, r3, r4
mad r7.x, c16.y, r4.x, c16.x
mad r7.x, c16.z, r3.x, r7.x
mad r7.y, c17.y, r4.y, c17.x
mad r7.y, c17.z, r3.y, r7.y
mad r7.z, c18.y, r4.z, c18.x
mad r7.z, c18.z, r3.z, r7.z
mad r7.w, c19.y, r4.w, c19.x
mad r7.w, c19.z, r3.w, r7.w
add r7, r7, c20.y
rcp r7.x, r7.x
rcp r7.y, r7.y
rcp r7.z, r7.z
rcp r7.w, r7.w
mul r5, r5, r7
mul r8.x, r5.x, c8.w
mad r0.xyz, c8, r8.x, r0
mul r8.y, r5.y, c9.w
mad r0.xyz, c9, r8.y, r0
mul r8.z, r5.z, c10.w
mad r0.xyz, c10, r8.z, r0
mul r8.w, r5.w, c11.w
mad r0.xyz, c11, r8.w, r0
texld r9, v0, s0
mul r0, r0, r9
mov oC0, r0
