// Start-up cost: reading the sixteen model files and building the meshes.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <unistd.h>

#include "variablen.h"
#include "coldet.h"
#include "input3DO.h"

namespace {

const char* const kFiles[16] = {
  "3do/kelpa1.3do",     "3do/kelpa2.3do",      "3do/font.3do",       "3do/kelpa1_col2.3do",
  "3do/RezuvUdu.3do",   "3do/station0.3do",    "3do/asteroid01.3do", "3do/asteroid02.3do",
  "3do/station0_col.3do", "3do/ziffern.3do",   "3do/kelpa2_col.3do", "3do/asteroid03.3do",
  "3do/vantor02.3do",   "3do/RezuvUdu1_col.3do", "3do/vantor_col.3do", "3do/shot.3do",
};
const int kMeshSource[8] = {3, 6, 7, 8, 11, 14, 13, 10};

void BM_LoadModels(benchmark::State& state)
{
  MODEL m[16];
  for (auto _ : state) {
    for (int i = 0; i < 16; i++)
      if (lese_3do(&m[i], kFiles[i]) != 0)
        state.SkipWithError("model missing");
    state.PauseTiming();
    for (int i = 0; i < 16; i++)
      free_3do(&m[i]);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadModels)->Unit(benchmark::kMicrosecond);

void BM_BuildMeshes(benchmark::State& state)
{
  MODEL m[16];
  for (int i = 0; i < 16; i++)
    lese_3do(&m[i], kFiles[i]);
  for (auto _ : state) {
    CollisionModel3D* mesh[8];
    for (int k = 0; k < 8; k++) {
      O3D* root = &m[kMeshSource[k]].o3d[0];
      mesh[k] = newCollisionModel3D(false);
      for (int p = 0; p < root->poly_anz; p++) {
        POLY* poly = &root->poly[p];
        if (poly->ind_anz >= 3)
          mesh[k]->addTriangle(&root->vert[poly->i[0]].x, &root->vert[poly->i[1]].x,
                               &root->vert[poly->i[2]].x);
      }
      mesh[k]->finalize();
    }
    state.PauseTiming();
    for (int k = 0; k < 8; k++)
      delete mesh[k];
    state.ResumeTiming();
  }
  for (int i = 0; i < 16; i++)
    free_3do(&m[i]);
}
BENCHMARK(BM_BuildMeshes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
  if (chdir(PARALLAX_DATA_DIR) != 0) {
    fprintf(stderr, "no data directory at %s\n", PARALLAX_DATA_DIR);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
