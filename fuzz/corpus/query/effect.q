E<> i = 3
quit
