# Every third-party library, found once, so the folders only name targets.
find_package(Threads REQUIRED)
find_package(Boost 1.81 REQUIRED CONFIG COMPONENTS url)
find_package(Protobuf REQUIRED)
find_package(gRPC CONFIG REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(pugixml CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(spdlog CONFIG REQUIRED)
find_package(CLI11 CONFIG REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(JWT REQUIRED IMPORTED_TARGET libjwt)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
# libzip's CMake package insists on its command-line tools; pkg-config does not.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# The fixtures that tests, benchmarks and fuzz targets share need both.
if(VX_BUILD_TESTS OR VX_BUILD_BENCH OR VX_FUZZ)
  find_package(GTest CONFIG REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(VX_BUILD_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()

# Boost.Asio: coroutines, no deprecated names, and the standard library's
# coroutine support on GCC 12 (clang has it in C++20 without a flag).
add_library(vx_asio INTERFACE)
target_link_libraries(vx_asio INTERFACE Boost::headers Threads::Threads)
target_compile_definitions(vx_asio INTERFACE BOOST_ASIO_NO_DEPRECATED BOOST_ASIO_HAS_CO_AWAIT)
target_compile_options(vx_asio INTERFACE $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-fcoroutines>)
