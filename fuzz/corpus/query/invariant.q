A[] x <= 5 && i < 3 && not deadlock
