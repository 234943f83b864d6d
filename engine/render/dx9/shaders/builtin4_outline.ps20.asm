ps_2_0
def c3, 0.5, 2, 3, 0
def c4, 1, 1.5, 0, 0
dcl t0
dcl v0
dcl s0
texld r0, t0, s0
add r1.x, c1.x, -c0.x
mul r1.y, c0.x, c3.y
add r3.x, r0.w, -r1.x
rcp r3.y, r1.y
mul_sat r3.x, r3.x, r3.y
mad r3.y, r3.x, -c3.y, c3.z
mul r3.x, r3.x, r3.x
mul r2.x, r3.x, r3.y
add r1.x, c3.x, -c0.x
add r3.x, r0.w, -r1.x
rcp r3.y, r1.y
mul_sat r3.x, r3.x, r3.y
mad r3.y, r3.x, -c3.y, c3.z
mul r3.x, r3.x, r3.x
mul r2.y, r3.x, r3.y
lrp r4.xyz, r2.y, v0, c2
mul r4.w, r2.x, v0.w
mov oC0, r4
