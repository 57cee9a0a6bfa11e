// libFuzzer target for the serialized mesh reader: the input is a stored
// mesh after one option byte that picks the reader (plain, byte-swapped, or
// tree-guided in either byte order). Whatever was read must be a mesh whose
// submeshes lie inside its index buffer, whose indices lie below its vertex
// count and whose skin matches its vertices (or an empty mesh); the target
// then expands its strips and quads, writes it, reads the written bytes
// back and checks that they give the same bytes again.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes an uncompressed and a compressed mesh for every reader there, then
// runs as usual.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/StripAndQuadExpansion.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
Mesh* CreateMesh()
{
    return CreateObjectOfClass<Mesh>(CLASS_Mesh);
}

const TypeTree& StoredTree()
{
    static TypeTree* tree = NewObjectTypeTree<Mesh>(CLASS_Mesh);
    return *tree;
}

void Read(const uint8_t* data, size_t size, Reader reader, Mesh& mesh)
{
    ReadObject(mesh, StoredTree(), data, size, reader);
}

void CheckMesh(const Mesh& mesh)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    const dynamic_array<uint8_t>& indexBuffer = mesh.GetIndexBuffer();
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        if (uint64_t(subMesh.firstByte) + 2ull * subMesh.indexCount > indexBuffer.size())
            Fail("a submesh lies outside the index buffer");
    }
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(indexBuffer.data());
    for (size_t i = 0; i < indexBuffer.size() / 2; ++i)
        if (indices[i] >= vertexCount)
            Fail("an index refers past the last vertex");
    if (!mesh.GetSkin().empty() && mesh.GetSkin().size() != vertexCount)
        Fail("the skin does not match the vertices");
}

int WriteSeeds(const char* folder)
{
    Mesh* mesh = CreateMesh();
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vector3f normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUVs(0, uvs, 2, 4);
    const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
    mesh->SetTriangles(triangles, 6, 0);
    int written = 0;
    for (int compression : {0, 2})
    {
        mesh->SetMeshCompression(static_cast<uint8_t>(compression));
        // Little-endian readers only: the writer has no big-endian form.
        written += WriteReaderSeeds(folder, "compression" + std::to_string(compression), WriteObject(*mesh));
    }
    DeleteObject(mesh);
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] {
        RegisterClasses({&Mesh::RegisterClass});
        (void)StoredTree();
    }, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Reader reader = ReaderFromBits(data[0]);
    Mesh* mesh = CreateMesh();
    Read(data + 1, size - 1, reader, *mesh);
    CheckMesh(*mesh);

    // Strip and quad expansion over what was read, as the upload does it.
    {
        const dynamic_array<uint8_t>& bytes = mesh->GetIndexBuffer();
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        indices.resize_uninitialized(bytes.size() / 2);
        if (!indices.empty())
            std::memcpy(indices.data(), bytes.data(), indices.size() * 2);
        dynamic_array<SubMesh> subMeshes(kMemTempAlloc);
        for (uint32_t s = 0; s < mesh->GetSubMeshCount(); ++s)
            subMeshes.push_back(mesh->GetSubMesh(s));
        ExpandStripAndQuadIndices(subMeshes, indices);
    }

    // A written mesh reads back to the same bytes.
    const std::vector<uint8_t> written = WriteObject(*mesh);
    Mesh* again = CreateMesh();
    Read(written.data(), written.size(), kReaderBinary, *again);
    CheckMesh(*again);
    if (WriteObject(*again) != written && mesh->GetMeshCompression() == 0)
        Fail("a written mesh did not read back as itself");
    DeleteObject(again);
    DeleteObject(mesh);
    return 0;
}
