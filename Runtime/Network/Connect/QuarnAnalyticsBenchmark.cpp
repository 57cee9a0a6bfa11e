// 10,000 custom events of five parameters built as UserCustomEvent records
// and sent through the analytics client (availability, the limits and the
// hour window, then the connect client's stamping, rendering and queueing of
// the text) against building the same event texts with RapidJSON's writer
// directly and keeping them in a list. Each batch starts with a fresh idle
// connect client (its pending list holds the batch) and a fresh list.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Network/Connect/ConnectClock.h"
#include "Runtime/Network/Connect/QuarnAnalytics.h"
#include "Runtime/Network/Connect/QuarnConnectClient.h"

namespace
{
const int kEvents = 10000;

void BM_CustomEventsThroughTheAnalyticsClient(benchmark::State& state)
{
    for (auto _ : state)
    {
        QuarnConnectClient client;
        ConnectConfiguration config;
        config.maxEventPerHour = std::numeric_limits<uint32_t>::max();
        client.SetConfiguration(config);
        QuarnAnalytics* analytics = new QuarnAnalytics(&client, nullptr);
        for (int i = 0; i < kEvents; ++i)
        {
            UserCustomEvent event("levelDone");
            event.AddParamInt("level", i);
            event.AddParamInt("stars", 3);
            event.AddParamString("hero", "Ada");
            event.AddParamBool("perfect", true);
            event.AddParamDouble("seconds", 12.5);
            benchmark::DoNotOptimize(analytics->SendCustomEvent(event));
        }
        analytics->Release();
        benchmark::DoNotOptimize(client.GetPendingEventCount());
    }
}
BENCHMARK(BM_CustomEventsThroughTheAnalyticsClient)->Unit(benchmark::kMicrosecond);

void BM_CustomEventTextsWithRapidJsonDirectly(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < kEvents; ++i)
        {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            writer.StartObject();
            writer.Key("type");
            writer.String("custom");
            writer.Key("name");
            writer.String("levelDone");
            writer.Key("ts");
            writer.Uint64(static_cast<uint64_t>(GetConnectTimeMs()));
            writer.Key("custom_params");
            writer.StartObject();
            writer.Key("level");
            writer.Int(i);
            writer.Key("stars");
            writer.Int(3);
            writer.Key("hero");
            writer.String("Ada");
            writer.Key("perfect");
            writer.Bool(true);
            writer.Key("seconds");
            writer.Double(12.5);
            writer.EndObject();
            writer.EndObject();
            texts.emplace_back(buffer.GetString(), buffer.GetSize());
        }
        benchmark::DoNotOptimize(texts.size());
    }
}
BENCHMARK(BM_CustomEventTextsWithRapidJsonDirectly)->Unit(benchmark::kMicrosecond);
}  // namespace
