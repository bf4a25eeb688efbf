#pragma once
// Everything a view file needs.

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/color.h"
#include "platform/ui/environment.h"
#include "platform/ui/environment_values.h"
#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/image.h"
#include "platform/ui/path.h"
#include "platform/ui/shapes.h"
#include "platform/ui/stacks.h"
#include "platform/ui/text.h"
#include "platform/ui/view.h"
