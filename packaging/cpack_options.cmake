# Read by cpack for each generator: a Debian package is made from the packaged
# build only, whose programs and files are the ones Debian expects.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_TAXWEIGHT_PACKAGE_BUILD)
  message(FATAL_ERROR
    "This is not the packaged build. Make the Debian package from a build of its own:\n"
    "  cmake -S . -B build-deb -G Ninja -DTAXWEIGHT_PACKAGE=ON -DBUILD_TESTING=OFF\n"
    "  cmake --build build-deb && (cd build-deb && cpack -G DEB)")
endif()
