# Writes the reference's main page from the README: its section "The
# placement flow" as it stands, then the families of the reference.
#   cmake -DREADME=README.md -DOUT=mainpage.md -P mainpage.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${README} readme)
string(FIND "${readme}" "\n## The placement flow\n" begin)
if(begin EQUAL -1)
  message(FATAL_ERROR "${README} has no section \"## The placement flow\"")
endif()
math(EXPR begin "${begin} + 1")
string(SUBSTRING "${readme}" ${begin} -1 rest)
string(LENGTH "## The placement flow\n" heading)
string(SUBSTRING "${rest}" ${heading} -1 body)
string(FIND "${body}" "\n## " end)
if(NOT end EQUAL -1)
  string(SUBSTRING "${body}" 0 ${end} body)
endif()
# Pictures are found by name on the reference's image path (docs/).
string(REPLACE "](docs/" "](" body "${body}")
file(WRITE ${OUT} "# The placement flow\n${body}
## The reference by family

The families follow the README's table \"Where things live\"; each page lists
its classes and functions, and the members of shared classes that belong to
it.

| Family | Headers |
|---|---|
| \\ref core | `zel/Cell.h`, `zel/AliveCell.h`, `zel/Resolution.h`, `zel/ResolutionUtil.h`, `zel/Cellmap.h`, `zel/GlobalInterface.h`, `zel/Types.h` |
| \\ref transform | `zel/Cellmap.h`, `zel/CellmapUtils.h` |
| \\ref placement | `zel/Cellmap.h` |
| \\ref geometry | `zel/Polygon.h`, `zel/Occupancy.h` |
| \\ref morphology | `zel/StructuringElement.h`, `zel/StructuringElementOperation.h` |
| \\ref analysis | `zel/CellmapUtils.h` |
| \\ref diagnostics | `zel/DebugSettings.h`, `zel/Diagnostics.h` |
| \\ref nest | `zel/Nest.h` (target `zel::nest`) |
| \\ref version | `zel/Version.h` |

`zel/zel.h` includes every header but `zel/Nest.h`. The Python module `zel`
gives the same interface under the same names (`python/zel.pyi`, and the
README's section on Python); the command `zel-nest` has a manual page,
`man zel-nest`.
")
