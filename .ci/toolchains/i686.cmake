# 32-bit x86: the x87 with excess precision (FLT_EVAL_METHOD 2) and an 80-bit
# long double, the hardware extended arithmetic.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TAXWEIGHT_TRIPLET i686-linux-gnu)
set(TAXWEIGHT_QEMU i386)
set(TAXWEIGHT_MULTIARCH i386-linux-gnu)  # where Debian puts its libraries
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
