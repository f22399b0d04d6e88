# The common part of the cross toolchains: Debian's cross compiler for
# TAXWEIGHT_TRIPLET, its libraries under /usr/TRIPLET, and qemu-user to run
# what it builds (tests included: CTest and the test scripts start every
# program under CMAKE_CROSSCOMPILING_EMULATOR), unless TAXWEIGHT_QEMU is
# empty: this machine runs the target's programs itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TAXWEIGHT_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TAXWEIGHT_TRIPLET}-g++)
if(TAXWEIGHT_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${TAXWEIGHT_QEMU}-static -L /usr/${TAXWEIGHT_TRIPLET})
endif()

# Headers, libraries and packages of the target only (GoogleTest built for it
# is found through GTest_DIR); programs of the host. The data files' libraries
# (NCL, libcsv, xxhash, utf8proc) of the target are unpacked from Debian's packages into
# TAXWEIGHT_TARGET_SYSROOT by .ci/cross, and linked from their static
# archives; CLI11 and nlohmann-json are headers, the host's serve.
set(CMAKE_FIND_ROOT_PATH /usr/${TAXWEIGHT_TRIPLET} ${TAXWEIGHT_TARGET_SYSROOT} /)
set(CMAKE_LIBRARY_ARCHITECTURE ${TAXWEIGHT_MULTIARCH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
