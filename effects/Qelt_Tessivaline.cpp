#include "effects/Qelt_Tessivaline.h"

#include "effects/QeltTessivalineSource.h"

Qelt_Tessivaline::Qelt_Tessivaline() {
    using ffglqs::ParamOption;
    using ffglqs::ParamRange;

    AddParam(ParamOption::Create("Blob_Source", {"Motion", "Bright", "Person"}, 2));
    AddParam(ParamRange::Create("Threshold", 0.5f, {0.02f, 0.98f}));
    AddParam(ParamRange::Create("Max_Blobs", 12.0f, {1.0f, 16.0f}));
    AddParam(ParamRange::Create("Blob_Smooth", 0.6f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Normal", 1.0f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Bump", 0.3f, {0.0f, 2.0f}));
    AddParam(ParamRange::Create("Shine", 0.4f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Boxes", 1.0f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Object_Boxes", 0.8f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Skeleton", 0.25f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Labels", 1.0f, {0.0f, 1.0f}));
    AddParam(ParamOption::Create("Background", {"Transparent", "White", "Source"}, 0));
    AddParam(ParamRange::Create("Volume_3D", 0.0f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Mix", 1.0f, {0.0f, 1.0f}));

#if defined(VYR_INJECT_MAIN_PROGRAM_FAULT)
    // Test builds only: a main program that cannot compile, to prove the failure path.
    SetupFramework(std::string(kQeltTessivalineSource) + "\nthis line does not compile;\n", true, 9, 0);
#else
    SetupFramework(kQeltTessivalineSource, /*make3D=*/true, /*autoMaterial=*/9, /*maskDefault=*/0);
#endif
}
