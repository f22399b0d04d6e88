# 32-bit x86: the x87 with excess precision (FLT_EVAL_METHOD 2) and an 80-bit
# long double, the hardware extended arithmetic.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TAXWEIGHT_TRIPLET i686-linux-gnu)
# An x86-64 kernel with the 32-bit loader (libc6-i386, which the sanitizers'
# runtime brings) runs i686 programs itself: the tests then run on this
# machine's own x87, without the emulator, whose threads can spin for ever.
if(CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL "x86_64" AND EXISTS /lib/ld-linux.so.2)
  set(TAXWEIGHT_QEMU "")
else()
  set(TAXWEIGHT_QEMU i386)
endif()
set(TAXWEIGHT_MULTIARCH i386-linux-gnu)  # where Debian puts its libraries
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# GCC 12 for i686 takes a string literal added to a temporary std::string
# ("more than " + std::to_string(n)) for an overlapping memcpy once it is
# inlined (-Wrestrict, GCC bug 105329); the native builds keep the warning.
add_compile_options(-Wno-restrict)
