# What the two cross toolchains share: Debian's cross compiler for
# `cross_triple` (package g++-TRIPLE), its libraries under /usr/TRIPLE, and
# qemu-user (`cross_qemu`) to run what is built there, tests and the
# binaries the end-to-end tests start. Included by the files beside it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triple}-g++)

# Libraries, headers and packages come from the target's root alone; the
# tools the build runs (gzip, bash, the manual-page linters) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and the tests' discovery run each target program through this.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${cross_qemu} -L /usr/${cross_triple})
