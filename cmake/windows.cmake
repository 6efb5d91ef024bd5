# The Windows build (preset `windows`, cmake/mingw-w64.cmake): the same
# libraries as on Linux, from Debian's packages. Boost and RapidJSON are
# header-only and the same on every system, so the include path gets a
# folder of links to those two alone, never all of /usr/include. zlib comes
# from libz-mingw-w64-dev; libzip and simdjson from scripts/windows-deps.sh.
# Everything is linked statically: the program needs no DLL beside it.
if(NOT PRAVIK_WINDOWS_DEPS OR NOT EXISTS ${PRAVIK_WINDOWS_DEPS}/lib/libzip.a)
  message(FATAL_ERROR "PRAVIK_WINDOWS_DEPS must name the prefix made by scripts/windows-deps.sh")
endif()
set(MINGW_SYSROOT /usr/x86_64-w64-mingw32)

set(PRAVIK_HEADERS ${CMAKE_BINARY_DIR}/shared-headers)
file(MAKE_DIRECTORY ${PRAVIK_HEADERS})
foreach(dir boost rapidjson)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: install libboost-dev and rapidjson-dev")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${PRAVIK_HEADERS}/${dir} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${PRAVIK_HEADERS})

add_library(Boost::headers INTERFACE IMPORTED)
# Asio on Windows 10 and later; no auto-linking pragmas.
target_compile_definitions(Boost::headers INTERFACE _WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN
  NOMINMAX BOOST_ALL_NO_LIB)

find_package(Threads REQUIRED)
find_package(simdjson REQUIRED)

add_library(PkgConfig::LIBZIP STATIC IMPORTED)
set_target_properties(PkgConfig::LIBZIP PROPERTIES
  IMPORTED_LOCATION ${PRAVIK_WINDOWS_DEPS}/lib/libzip.a
  INTERFACE_INCLUDE_DIRECTORIES ${PRAVIK_WINDOWS_DEPS}/include
  INTERFACE_COMPILE_DEFINITIONS ZIP_STATIC
  INTERFACE_LINK_LIBRARIES ${MINGW_SYSROOT}/lib/libz.a)

# Wide-character Windows functions throughout; the C runtime's thread-safe
# time functions (localtime_r).
add_compile_definitions(UNICODE _UNICODE _POSIX_THREAD_SAFE_FUNCTIONS)
add_link_options(-static -static-libgcc -static-libstdc++)
# Standard input and output in binary mode: pravik-docx writes a .docx to it.
set(PRAVIK_BINMODE ${MINGW_SYSROOT}/lib/binmode.o)

# The executable's resources: icon, Hebrew version block, manifest.
enable_language(RC)
set(PRAVIK_VERSION4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(PRAVIK_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
set(PRAVIK_ICO ${CMAKE_SOURCE_DIR}/packaging/windows/pravik.ico)
set(PRAVIK_MANIFEST ${CMAKE_BINARY_DIR}/pravik.manifest)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/pravik.manifest.in ${PRAVIK_MANIFEST} @ONLY)
set(PRAVIK_WINDOWS_RC ${CMAKE_BINARY_DIR}/pravik.rc)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/pravik.rc.in ${PRAVIK_WINDOWS_RC} @ONLY)
set_property(SOURCE ${PRAVIK_WINDOWS_RC} APPEND PROPERTY OBJECT_DEPENDS ${PRAVIK_ICO} ${PRAVIK_MANIFEST})

# The unit tests: GoogleTest from Debian's sources (googletest), built here.
if(PRAVIK_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# The installer and the portable zip (cmake --build --preset windows --target
# windows-packages): Pravik-Setup-<version>.exe built with NSIS, and
# Pravik-<version>-portable.zip with the program alone.
find_program(MAKENSIS makensis)
find_program(ZIP zip)
if(MAKENSIS AND ZIP)
  set(PRAVIK_SETUP ${CMAKE_BINARY_DIR}/Pravik-Setup-${PROJECT_VERSION}.exe)
  set(PRAVIK_PORTABLE ${CMAKE_BINARY_DIR}/Pravik-${PROJECT_VERSION}-portable.zip)
  add_custom_command(OUTPUT ${PRAVIK_SETUP}
    COMMAND ${MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DEXE=$<TARGET_FILE:pravik>
            -DICON=${PRAVIK_ICO} -DOUT=${PRAVIK_SETUP} ${CMAKE_SOURCE_DIR}/packaging/windows/installer.nsi
    DEPENDS pravik ${CMAKE_SOURCE_DIR}/packaging/windows/installer.nsi ${PRAVIK_ICO} VERBATIM)
  add_custom_command(OUTPUT ${PRAVIK_PORTABLE}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${PRAVIK_PORTABLE}
    COMMAND ${ZIP} -j -q -X ${PRAVIK_PORTABLE} $<TARGET_FILE:pravik>
    DEPENDS pravik VERBATIM)
  add_custom_target(windows-packages ALL DEPENDS ${PRAVIK_SETUP} ${PRAVIK_PORTABLE})
endif()
