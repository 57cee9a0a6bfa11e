// A factory drop-down of 50 options opening its list (the list object cloned
// from the template, 50 item clones placed under its content with their
// names, labels, toggles, value listeners and navigation, the content sized,
// the corners tested against the canvas, the fade started and the blocker
// made) against cloning its item template 50 times under the same content.
// Each iteration destroys at once what it made (the list with its items and
// the blocker; the 50 clones).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Controls/DefaultControlFactory.h"
#include "UI/Controls/Dropdown.h"
#include "UI/Testing/ControlDoubles.h"
#include "UI/Testing/TextDoubles.h"

namespace
{
namespace qe = QuarnEngine;

const int32_t kDropdownBenchOptions = 50;
const bool s_DropdownBenchDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

struct DropdownBench
{
    uitest::ControlScene* scene = nullptr;
    qe::UI::Dropdown* dropdown = nullptr;
};

// The scene and its drop-down (template prepared by a first show), alive
// for the process.
DropdownBench& TheDropdownBench()
{
    static DropdownBench bench = [] {
        DropdownBench made;
        if (!s_DropdownBenchDoublesAdded || !uitest::StartUIPlayer().empty())
            return made;
        static uitest::ScopedBuiltinDefaultFont font;
        made.scene = new uitest::ControlScene();
        qe::GameObject* root = qe::UI::DefaultControlFactory::MakeDropdown(qe::UI::DefaultControlFactory::Resources{});
        qe::UI::DefaultControlFactory::AttachToParent(root, made.scene->canvas->get_gameObject());
        made.dropdown = root->GetComponent<qe::UI::Dropdown>();
        made.dropdown->ClearOptions();
        for (int32_t i = 0; i < kDropdownBenchOptions; ++i)
            made.dropdown->GetOptions()->Add(
                qe::UI::DropdownOption::New(mr::StringFromUtf8(("Option " + std::to_string(i)).c_str())));
        made.scene->world->Frames(1);
        made.dropdown->ShowList();
        qe::Object::DestroyNow(made.dropdown->m_ListObject);
        qe::Object::DestroyNow(made.dropdown->m_ClickBlocker);
        return made;
    }();
    return bench;
}

void BM_Dropdown_ShowListOfFiftyOptions(benchmark::State& state)
{
    DropdownBench& bench = TheDropdownBench();
    if (bench.dropdown == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    for (auto _ : state)
    {
        bench.dropdown->ShowList();
        benchmark::DoNotOptimize(bench.dropdown->m_ListObject);
        qe::Object::DestroyNow(bench.dropdown->m_ListObject);
        qe::Object::DestroyNow(bench.dropdown->m_ClickBlocker);
    }
    state.SetItemsProcessed(state.iterations() * kDropdownBenchOptions);
}
BENCHMARK(BM_Dropdown_ShowListOfFiftyOptions);

void BM_Dropdown_InstantiateFiftyItemClones(benchmark::State& state)
{
    DropdownBench& bench = TheDropdownBench();
    if (bench.dropdown == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    // The prepared template's item, active while it is cloned (as the show
    // activates it), under the template's content.
    qe::RectTransform* listTemplate = bench.dropdown->m_ListTemplate;
    listTemplate->get_gameObject()->SetActive(::Bool::From(true));
    qe::UI::DropdownListItem* item = listTemplate->FindComponentInChildren<qe::UI::DropdownListItem>();
    qe::Transform* content = item->get_transform()->GetParent();
    std::vector<qe::GameObject*> clones(static_cast<size_t>(kDropdownBenchOptions));
    for (auto _ : state)
    {
        for (qe::GameObject*& clone : clones)
        {
            clone = mr::Cast<qe::GameObject>(qe::Object::Instantiate(item->get_gameObject()));
            clone->get_transform()->SetParent(content, ::Bool::From(false));
        }
        benchmark::DoNotOptimize(clones.back());
        for (qe::GameObject* clone : clones)
            qe::Object::DestroyNow(clone);
    }
    listTemplate->get_gameObject()->SetActive(::Bool::From(false));
    state.SetItemsProcessed(state.iterations() * kDropdownBenchOptions);
}
BENCHMARK(BM_Dropdown_InstantiateFiftyItemClones);
}  // namespace
