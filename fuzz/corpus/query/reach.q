E<> p1.busy
