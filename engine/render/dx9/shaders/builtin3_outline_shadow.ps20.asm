ps_2_0
def c7, 0.5, 2, 3, 0
def c8, 1, 1.5, 0, 0
dcl t0
dcl v0
dcl s0
texld r0, t0, s0
add r1.x, c1.x, -c0.x
mul r1.y, c0.x, c7.y
add r3.x, r0.w, -r1.x
rcp r3.y, r1.y
mul_sat r3.x, r3.x, r3.y
mad r3.y, r3.x, -c7.y, c7.z
mul r3.x, r3.x, r3.x
mul r2.x, r3.x, r3.y
add r1.x, c7.x, -c0.x
add r3.x, r0.w, -r1.x
rcp r3.y, r1.y
mul_sat r3.x, r3.x, r3.y
mad r3.y, r3.x, -c7.y, c7.z
mul r3.x, r3.x, r3.x
mul r2.y, r3.x, r3.y
lrp r4.xyz, r2.y, v0, c2
mul r4.w, r2.x, v0.w
mov r8.x, c4.x
mov r5, t0
mad r5.xy, c6.zwww, -r8.x, r5
texld r5, r5, s0
mul r1.z, c0.x, c3.x
mad r1.x, r1.z, -c7.x, c7.x
mul r1.y, r1.z, c8.y
add r3.x, r5.w, -r1.x
rcp r3.y, r1.y
mul_sat r3.x, r3.x, r3.y
mad r3.y, r3.x, -c7.y, c7.z
mul r3.x, r3.x, r3.x
mul r2.z, r3.x, r3.y
mul r2.z, r2.z, c5.w
mad r1.x, c0.x, c7.x, r0.w
add r1.x, r5.w, -r1.x
cmp r1.x, r1.x, c8.x, c7.w
add r1.y, c8.x, -r2.x
mul r2.w, r1.x, r1.y
mov r6.xyz, c5
mov r6.w, r2.z
lrp r7, r2.w, r6, r4
mov oC0, r7
