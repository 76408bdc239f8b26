// Umbrella header: the whole public interface of zel.
#pragma once

#include <zel/AliveCell.h>
#include <zel/Cell.h>
#include <zel/Cellmap.h>
#include <zel/CellmapUtils.h>
#include <zel/DebugSettings.h>
#include <zel/Diagnostics.h>
#include <zel/GlobalInterface.h>
#include <zel/Occupancy.h>
#include <zel/Polygon.h>
#include <zel/Resolution.h>
#include <zel/ResolutionUtil.h>
#include <zel/StructuringElement.h>
#include <zel/StructuringElementOperation.h>
#include <zel/Types.h>
#include <zel/Version.h>
