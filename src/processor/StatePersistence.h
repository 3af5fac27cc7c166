// Names in the saved state document that hosts store with projects: never change them.
#pragma once

namespace Tolvin::StateDocument
{
    inline constexpr const char* rootTag = "TheTolvinState";
}
