#pragma once
// Everything a view file needs.

#include "platform/ui/view/button.h"
#include "platform/ui/view/canvas.h"
#include "platform/ui/view/color.h"
#include "platform/ui/view/environment.h"
#include "platform/ui/view/environment_values.h"
#include "platform/ui/view/font.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/view/image.h"
#include "platform/ui/geometry/path.h"
#include "platform/ui/view/shapes.h"
#include "platform/ui/view/stacks.h"
#include "platform/ui/view/text.h"
#include "platform/ui/view/view.h"
