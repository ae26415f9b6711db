# The cost curve of queries against the I/O floor, log-log: input bytes
# against seconds, for the two scaling series of run_bench (scaling.csv).
# Usage: gnuplot -e "csv='build/bench/scaling.csv'; svg='bench/scaling.svg'" bench/chart.gp
# (Debian: gnuplot-nox.)
set datafile separator ','
set terminal svg size 720,460 font 'sans,12' background rgb 'white'
set output svg
set title 'queries against the I/O floor'
set xlabel 'input bytes'
set ylabel 'seconds (median of five runs)'
set logscale xy
set format x '10^{%L}'
set format y '10^{%L}'
set key top left
set grid
numbers(name, v) = (strstrt(name, 'numbers') == 1 ? v : NaN)
patterns(name, v) = (strstrt(name, 'patterns') == 1 ? v : NaN)
plot csv skip 1 using 4:(numbers(strcol(1), $5)) with linespoints lw 2 pt 7 title 'queries, numbers 10^4 to 10^7', \
     csv skip 1 using 4:(numbers(strcol(1), $6)) with linespoints lw 2 pt 6 dt 2 title 'floor, numbers 10^4 to 10^7', \
     csv skip 1 using 4:(patterns(strcol(1), $5)) with linespoints lw 2 pt 5 title 'queries, patterns 10^3 to 10^6', \
     csv skip 1 using 4:(patterns(strcol(1), $6)) with linespoints lw 2 pt 4 dt 2 title 'floor, patterns 10^3 to 10^6'
