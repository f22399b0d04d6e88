# IBM Z: big-endian, long double IEEE binary128 (the software extended arithmetic).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TAXWEIGHT_TRIPLET s390x-linux-gnu)
set(TAXWEIGHT_QEMU s390x)
set(TAXWEIGHT_MULTIARCH s390x-linux-gnu)  # where Debian puts its libraries
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
