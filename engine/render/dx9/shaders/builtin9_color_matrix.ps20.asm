ps_2_0
def c5, 0.5, 2, 3, 0
def c6, 1, 1.5, 0, 0
dcl t0
dcl v0
dcl s0
texld r0, t0, s0
mul r1, r0.x, c0
mad r1, r0.y, c1, r1
mad r1, r0.z, c2, r1
add r1, r1, c3
max r1, r1, c5.w
rcp r2.x, c4.x
pow r3.x, r1.x, r2.x
pow r3.y, r1.y, r2.x
pow r3.z, r1.z, r2.x
mov r3.w, r0.w
mul r3, r3, v0
mov oC0, r3
