def c20, 1, 0, 0, 0
dcl t0
dcl t1.xyz
dcl t2.xyz
dcl v0
dcl s0
dp3 r1.x, t1, t1
rsq r1.x, r1.x
mul r1.xyz, t1, r1.x
mov r0, v0
dp3_sat r2.x, r1, -c4
mul r2.x, r2.x, c0.w
mad r0.xyz, c0, r2.x, r0
dp3_sat r2.x, r1, -c5
mul r2.x, r2.x, c1.w
mad r0.xyz, c1, r2.x, r0
dp3_sat r2.x, r1, -c6
mul r2.x, r2.x, c2.w
mad r0.xyz, c2, r2.x, r0
dp3_sat r2.x, r1, -c7
mul r2.x, r2.x, c3.w
mad r0.xyz, c3, r2.x, r0
add r6.xyz, c12, -t2
dp3 r3.x, r6, r6
rsq r4.x, r3.x
mul r6.xyz, r6, r4.x
dp3_sat r5.x, t1, r6
add r6.xyz, c13, -t2
dp3 r3.y, r6, r6
rsq r4.y, r3.y
mul r6.xyz, r6, r4.y
dp3_sat r5.y, t1, r6
add r6.xyz, c14, -t2
dp3 r3.z, r6, r6
rsq r4.z, r3.z
mul r6.xyz, r6, r4.z
dp3_sat r5.z, t1, r6
add r6.xyz, c15, -t2
dp3 r3.w, r6, r6
rsq r4.w, r3.w
mul r6.xyz, r6, r4.w
dp3_sat r5.w, t1, r6
mul r4, r3, r4
mad r7.x, c16.y, r4.x, c16.x
mad r7.x, c16.z, r3.x, r7.x
mad r7.y, c17.y, r4.y, c17.x
mad r7.y, c17.z, r3.y, r7.y
mad r7.z, c18.y, r4.z, c18.x
mad r7.z, c18.z, r3.z, r7.z
mad r7.w, c19.y, r4.w, c19.x
mad r7.w, c19.z, r3.w, r7.w
add r7, r7, c20.x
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
texld r9, t0, s0
mul r0, r0, r9
mov oC0, r0
