# Fails when a file of a core folder includes anything but its own folder, the folders it may use
# and the C++ standard library: the core must stay free of the OS, files, clocks and toolkits.
#   cmake -DSOURCE_DIR=<project root> -DFOLDER=protocol "-DALLOWED=gateway" -P check_includes.cmake
# HEADERS names the few headers of other libraries a folder may take (a pure, header-only one).
cmake_minimum_required(VERSION 3.25)

set(standard_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
  csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
  exception execution expected filesystem format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
  memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
  regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
  stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
  version)

if(NOT FOLDER)
  set(FOLDER protocol)
endif()
set(own ${FOLDER} ${ALLOWED})
list(JOIN own "|" own_pattern)
file(GLOB sources "${SOURCE_DIR}/${FOLDER}/*.h" "${SOURCE_DIR}/${FOLDER}/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no ${FOLDER} sources under ${SOURCE_DIR}/${FOLDER}")
endif()
set(bad "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"(${own_pattern})/[A-Za-z0-9_]+\\.h\"")
      continue()
    endif()
    if(line MATCHES "#[ \t]*include[ \t]*<([A-Za-z0-9_/.]+)>" AND CMAKE_MATCH_1 IN_LIST HEADERS)
      continue()
    endif()
    if(line MATCHES "#[ \t]*include[ \t]*<([A-Za-z0-9_]+)>")
      if(CMAKE_MATCH_1 IN_LIST standard_headers)
        continue()
      endif()
    endif()
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    string(APPEND bad "\n  ${name}: ${line}")
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "${FOLDER}/ includes more than ${own} and the standard library:${bad}")
endif()
list(LENGTH sources count)
message(STATUS "${FOLDER} includes: ${count} files, only ${own} and the standard library")
