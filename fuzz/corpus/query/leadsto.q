p1.idle --> p2.busy
