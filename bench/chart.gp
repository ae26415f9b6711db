# The cost curve of queries, on its default thread count and on one, against
# the yardstick, log-log: input bytes against seconds, for the two scaling
# series of run_bench (scaling.csv).
# Usage: gnuplot -e "csv='build/bench/scaling.csv'; svg='bench/scaling.svg'" bench/chart.gp
# (Debian: gnuplot-nox.)
set datafile separator ','
set terminal svg size 760,480 font 'sans,12' background rgb 'white'
set output svg
set title 'queries on two threads and on one, against the yardstick'
set xlabel 'input bytes'
set ylabel 'seconds (median of five runs)'
set logscale xy
set format x '10^{%L}'
set format y '10^{%L}'
set key bottom right
set grid
numbers(name, v) = (strstrt(name, 'numbers') == 1 ? v : NaN)
patterns(name, v) = (strstrt(name, 'patterns') == 1 ? v : NaN)
plot csv skip 1 using 4:(numbers(strcol(1), $5)) with linespoints lw 2 pt 7 lc 1 title 'queries, numbers 10^4 to 10^7', \
     csv skip 1 using 4:(numbers(strcol(1), $6)) with linespoints lw 1 pt 6 lc 1 dt 3 title '--threads=1, numbers', \
     csv skip 1 using 4:(numbers(strcol(1), $7)) with linespoints lw 1 pt 1 lc 1 dt 2 title 'yardstick, numbers', \
     csv skip 1 using 4:(patterns(strcol(1), $5)) with linespoints lw 2 pt 5 lc 2 title 'queries, patterns 10^3 to 10^6', \
     csv skip 1 using 4:(patterns(strcol(1), $6)) with linespoints lw 1 pt 4 lc 2 dt 3 title '--threads=1, patterns', \
     csv skip 1 using 4:(patterns(strcol(1), $7)) with linespoints lw 1 pt 2 lc 2 dt 2 title 'yardstick, patterns'
