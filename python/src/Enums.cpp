// The library's enumerations as enum.IntEnum classes.
#include "Casters.h"

#include <initializer_list>
#include <utility>

namespace zelpy {
namespace {

using Members = std::initializer_list<std::pair<const char*, std::uint32_t>>;

// Builds the class through IntEnum's functional form from a list of (name, value) pairs. Their
// order matters: the first name given for a value becomes the member, and a later name with the
// same value becomes an alias of it.
py::object makeEnum(const char* name, const char* qualname, Members members, const char* doc) {
    py::list pairs;
    for (const auto& [key, value] : members) pairs.append(py::make_tuple(key, value));
    // IntEnum cannot work out the defining module from a C++ caller, so module and qualname are
    // passed in. Pickle looks a class up by these two, which is why a nested class needs its
    // dotted path as qualname.
    py::object cls = py::module_::import("enum").attr("IntEnum")(name, pairs, py::arg("module") = "zel",
                                                                  py::arg("qualname") = qualname);
    cls.attr("__doc__") = doc;
    return cls;
}

// Makes the class reachable from both sides: Python finds it on the module, the casters through
// EnumClass<E>. While that pointer is null, values of E reach Python as plain ints.
template <typename E>
py::object add(py::module_& m, const char* name, Members members, const char* doc) {
    py::object cls = makeEnum(name, name, members, doc);
    // The module attribute can be deleted from Python and cls drops its own reference, so the
    // static pointer needs one of its own.
    EnumClass<E>::cls = cls.inc_ref().ptr();  // kept for the life of the process
    m.attr(name) = cls;
    return cls;
}

}  // namespace

// Writes value only on success and leaves no Python error pending after a refusal, so a caster can
// return false and pybind11 can try the next overload.
bool loadUnsigned(py::handle src, std::uint64_t max, std::uint64_t& value) {
    // bool is a subclass of int, so without this test True would load as 1.
    if (PyBool_Check(src.ptr())) return false;
    py::object number;
    if (PyLong_Check(src.ptr())) {
        number = py::reinterpret_borrow<py::object>(src);
    } else if (PyIndex_Check(src.ptr())) {  // numpy integers and the like
        number = py::reinterpret_steal<py::object>(PyNumber_Index(src.ptr()));
        if (!number) {
            PyErr_Clear();
            return false;
        }
    } else {
        return false;
    }
    if (Py_SIZE(number.ptr()) < 0) return false;  // negative
    const unsigned long long v = PyLong_AsUnsignedLongLong(number.ptr());
    // All ones is both the error result and the valid number 2^64 - 1, and only a pending error
    // tells them apart: 2^64 - 1 goes on to the range test, 2^64 is refused.
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    // The enum casters pass 0xFFFFFFFF as max, so 2^32 is refused here instead of being cut to 0
    // by their cast to 32 bits.
    if (v > max) return false;
    value = v;
    return true;
}

void registerEnums(py::module_& m) {
    add<ZEL::ErrorStatus>(m, "ErrorStatus", {{"Success", 0}, {"Failure", 1}, {"UnsupportedStrategy", 3}},
                          "Outcome of an operation. 2 is deliberately unassigned.");
    add<ZEL::MapStrategy>(m, "MapStrategy", {{"Round", 0}, {"Ceil", 1}, {"Floor", 2}},
                          "Rounding of a model length divided by the resolution value, and so the square of model "
                          "points (in units of that value) that cell X covers: Round [X-1/2, X+1/2), Floor [X, "
                          "X+1), Ceil (X-1, X]. Other values round like Ceil.");
    add<ZEL::BBoxStrategy>(m, "BBoxStrategy", {{"Default", 0}, {"Tight", 1}, {"Padded", 2}},
                           "A caller's bounding-box choice, stored with a Resolution, never interpreted.");
    add<ZEL::CellSize>(m, "CellSize", {{"Fine", 0}, {"Optimal", 1}, {"Coarse", 2}},
                       "Cells along the longer side chosen by ResolutionUtil.calculateResolution (1024, 512, "
                       "256).");
    add<ZEL::NestCorner>(m, "NestCorner",
                         {{"LastRowFirstColumn", 0},
                          {"LastRowLastColumn", 1},
                          {"FirstRowFirstColumn", 2},
                          {"FirstRowLastColumn", 3}},
                         "Corner where Cellmap.getFirstCellLocation starts its scan.");
    add<ZEL::NestDirection>(m, "NestDirection", {{"RowByRow", 0}, {"ColumnByColumn", 1}},
                            "Loop order of Cellmap.getFirstCellLocation.");
    add<ZEL::MaskStrategy>(m, "MaskStrategy",
                           {{"Horizontal", 1}, {"Vertical", 2}, {"HorizontalAlternate", 3}, {"VerticalAlternate", 4}},
                           "Strategy of StructuringElementOperation.diff and reduce; 0 has no name and is refused.");
    // None_ has to come before None: both have the value 0, and the first one becomes the member
    // that the caster returns for 0.
    add<ZEL::CircularCheckTolarance>(
        m, "CircularCheckTolarance", {{"None_", 0}, {"Within2Percent", 1}, {"Within4Percent", 2}, {"Within6Percent", 4}, {"None", 0}},
        "Tolerance band of an accepted circle (CellmapUtils.isCircular). None is a Python keyword, so the "
        "band 0 is None_ (CircularCheckTolarance['None'] names it too).");
    add<ZEL::CircularCheckLogic>(m, "CircularCheckLogic",
                                 {{"WeightedSteepPenalty", 0}, {"UnweightedInside", 1}, {"WeightedPlainPenalty", 2}},
                                 "Scoring rule of CellmapUtils.isCircular.");
}

// Does by hand what add does, because add uses one text as both name and qualname and sets the
// attribute on the module.
void registerNestedEnums(py::object& cellmapUtils) {
    py::object cls = makeEnum("CircularStructuralElementType", "CellmapUtils.CircularStructuralElementType",
                              {{"Uniform", 0}, {"Graded", 1}, {"UniformSigned", 2}, {"GradedSigned", 3}},
                              "Value rule of a circular structuring element.");
    EnumClass<ZEL::CellmapUtils::CircularStructuralElementType>::cls = cls.inc_ref().ptr();
    cellmapUtils.attr("CircularStructuralElementType") = cls;
}

}  // namespace zelpy
