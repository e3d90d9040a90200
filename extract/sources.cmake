# Turning an archive into files: the rules its member names follow, the ZIP reader, the plan with
# its space and path-length arithmetic, member data and writing, the parallel run. What the product
# decides (the top folder to strip, the locked-file message) comes in as parameters.
zv_add_layer(extract BELOW zv_package
    SOURCES archive_rules.cpp extract.cpp extraction_plan.cpp member_data.cpp member_writer.cpp
            parallel_extract.cpp plan_checks.cpp zip_reader.cpp
    LIBRARIES ${ZV_ZIP} ${ZV_ZLIB} ${ZV_ISAL})
