A<> r.f == 1
E[] sum(i, k) > 0 imply b
E<> (a[2] == 3 || x - y > 2)
