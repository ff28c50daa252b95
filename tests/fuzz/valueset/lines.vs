[Descr]
Name=lines
Type=C
[Domain]
1=REG
[Valuecode]
1000=****

--
01
02
03

--
North
Mid
South
