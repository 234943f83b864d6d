ps_2_0
def c5, 0.5, 2, 3, 0
def c6, 1, 1.5, 0, 0
dcl t0
dcl v0
dcl s0
texld r0, t0, s0
add r1.x, c5.x, -c0.x
mul r1.y, c0.x, c5.y
add r3.x, r0.w, -r1.x
rcp r3.y, r1.y
mul_sat r3.x, r3.x, r3.y
mad r3.y, r3.x, -c5.y, c5.z
mul r3.x, r3.x, r3.x
mul r2.x, r3.x, r3.y
mul r2.x, r2.x, v0.w
mov r8.x, c2.x
mov r5, t0
mad r5.xy, c4.zwww, -r8.x, r5
texld r5, r5, s0
add r5.w, c6.x, -r5.w
mul r1.z, c0.x, c1.x
mad r1.x, r1.z, -c5.x, c5.x
mul r1.y, r1.z, c6.y
add r3.x, r5.w, -r1.x
rcp r3.y, r1.y
mul_sat r3.x, r3.x, r3.y
mad r3.y, r3.x, -c5.y, c5.z
mul r3.x, r3.x, r3.x
mul r2.z, r3.x, r3.y
mul r2.z, r2.z, c3.w
lrp r4.xyz, r2.z, c3, v0
mov r4.w, r2.x
mov oC0, r4
