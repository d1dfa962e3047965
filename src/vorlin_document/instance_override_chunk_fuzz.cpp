// Fuzz entry for the instance overrides chunk reader, read into a state of instance 10 of main 2.
#include <cstddef>
#include <cstdint>

#include "vorlin_document/instance_override_chunk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlin_scene::components;
    std::map<NodeId, Instance> instances;
    instances.emplace(10, Instance::create(2, 10));
    Components state = Components::from_parts({{2, MainComponent{}}}, {}, std::move(instances));
    (void)vorlin_document::instance_override_chunk::decode_instance_override_chunk(vorlin_foundation::bytes::ByteSpan(data, size), std::move(state));
    return 0;
}
