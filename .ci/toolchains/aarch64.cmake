# 64-bit Arm: long double is IEEE binary128, so the software extended
# arithmetic is chosen by itself.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TAXWEIGHT_TRIPLET aarch64-linux-gnu)
set(TAXWEIGHT_QEMU aarch64)
set(TAXWEIGHT_MULTIARCH aarch64-linux-gnu)  # where Debian puts its libraries
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
