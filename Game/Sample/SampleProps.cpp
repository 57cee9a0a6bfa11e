// The sample level's props as the game's components left them.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

// Finds the spinner and column clones by name and prints the state each is in at the moment of the
// call, changing nothing; a prop that is not found is passed over silently.
void ReportSampleProps()
{
    if (QuarnEngine::GameObject* spinner = QuarnEngine::GameObject::Find(mr::StringFromUtf8("PropSpinner(Clone)")))
    {
        const float z = spinner->get_transform()->GetLocalEulerAngles().z;
        // One reading decides: 45 degrees counts as turning, while 0 or 270 is printed as a
        // standing angle.
        if (z > 0.0f && z < 180.0f)
            std::printf("SampleScript: the spinner prop turns about z\n");
        else
            std::printf("SampleScript: the spinner prop stands at %g degrees\n", static_cast<double>(z));
    }
    if (QuarnEngine::GameObject* column = QuarnEngine::GameObject::Find(mr::StringFromUtf8("PropColumn(Clone)")))
    {
        QuarnEngine::Transform* transform = column->get_transform();
        int tiles = 0;
        for (int32_t i = 0; i < transform->get_childCount(); ++i)
            tiles += transform->GetChild(i)->GetComponent<QuarnEngine::SpriteRenderer>() != nullptr ? 1 : 0;
        const bool ownShown = column->GetComponent<QuarnEngine::SpriteRenderer>()->get_enabled().IsTrue();
        // One of the counted child sprites is the template, so five give four tiles; the test
        // keeps none from becoming -1.
        std::printf("SampleScript: the column prop stands as %d tiles under its template%s\n", tiles > 0 ? tiles - 1 : 0,
                    ownShown ? " (its own sprite still shown)" : "");
    }
    std::fflush(stdout);
}
